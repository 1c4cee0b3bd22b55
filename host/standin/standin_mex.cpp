// libmex of the stand-in host: the error exit and the printed text.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "standin.h"

namespace {

// The text of a printf format and its values (consumed); `length` as
// vsnprintf gives it (negative for a format it cannot write).
std::string formatted(const char* format, va_list values, int* length_out = nullptr) {
    va_list copy;
    va_copy(copy, values);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, values);
    if (length_out != nullptr) *length_out = length;
    return text;
}

}  // namespace

extern "C" {

// Turns both error calls into one raise in libmx: plain text is passed on as it stands, formatted
// text is first expanded into a string sized by a dry run.
void mexErrMsgTxt(const char* text) { phasekit_standin_raise("", text); }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    va_list values;
    va_start(values, format);
    const std::string message = formatted(format, values);
    va_end(values);
    phasekit_standin_raise(identifier, message.c_str());
}

int mexPrintf(const char* format, ...) {
    va_list values;
    va_start(values, format);
    int length = 0;
    const std::string text = formatted(format, values, &length);
    va_end(values);
    phasekit_standin_print(text.c_str());
    return length;
}

int mexEvalString(const char* command) {
    phasekit_standin_evaluate(command);
    return 0;
}

}  // extern "C"
