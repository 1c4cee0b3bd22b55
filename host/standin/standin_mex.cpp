// libmex of the stand-in host: the error exit and the printed text.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "standin.h"

extern "C" {

void mexErrMsgTxt(const char* text) { phasekit_standin_raise("", text); }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    va_list values;
    va_start(values, format);
    va_list copy;
    va_copy(copy, values);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, values);
    va_end(values);
    phasekit_standin_raise(identifier, message.c_str());
}

int mexPrintf(const char* format, ...) {
    va_list values;
    va_start(values, format);
    va_list copy;
    va_copy(copy, values);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, values);
    va_end(values);
    phasekit_standin_print(text.c_str());
    return length;
}

int mexEvalString(const char* command) {
    phasekit_standin_evaluate(command);
    return 0;
}

}  // extern "C"
