// The percentages on a stage's line: none in a stage's first seconds, then
// only grown ones, a few seconds apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/progress_lines.h"

namespace {

using phasekit::PercentLines;

// The lines shown for polls at (seconds, fraction), the stage begun at 10 s.
std::vector<std::string> shown(const std::vector<std::pair<double, double>>& polls) {
    // A poll that shows nothing makes text_at return false and adds no entry, so the result lists
    // the shown lines in order but not which poll gave each.
    PercentLines lines;
    lines.begin_stage(10.0);
    std::vector<std::string> out;
    for (const auto& [seconds, fraction] : polls) {
        char text[16];
        if (lines.text_at(seconds, fraction, text, sizeof text)) out.emplace_back(text);
    }
    return out;
}

TEST(PercentLines, AStageShowsGrownPercentagesAFewSecondsApartAfterItsFirstSeconds) {
    struct Row {
        const char* what;
        std::vector<std::pair<double, double>> polls;
        std::vector<std::string> lines;
    };
    // Times count from the stage's start at 10 s. In the third row 12.5 shows 10%, 15.4 is 2.9 s
    // later and stays silent, and 15.5 is exactly 3 s later and shows 31%. In the fourth row 0.8
    // at 19.0 comes late enough but only equals the last percentage, so nothing shows until 0.81.
    const Row rows[] = {
        {"a short stage shows nothing", {{10.5, 0.2}, {11.9, 0.99}, {11.99, 1.0}}, {}},
        {"the first after two seconds, rounded down",
         {{11.0, 0.05}, {12.0, 0.109}},
         {" 10%"}},
        {"then three seconds apart",
         {{12.5, 0.1}, {14.0, 0.2}, {15.4, 0.3}, {15.5, 0.31}, {18.4, 0.35}, {18.5, 0.5}},
         {" 10%", " 31%", " 50%"}},
        {"a routine that starts again from 0 shows only past the last",
         {{13.0, 0.8}, {16.0, 0.1}, {19.0, 0.8}, {22.0, 0.81}},
         {" 80%", " 81%"}},
        {"progress not known or not a number shows nothing",
         {{13.0, -1.0}, {16.0, std::nan("")}, {19.0, -0.5}},
         {}},
        {"100 only when done, beyond 1 held at 100",
         {{13.0, 0.9999}, {16.0, 1.0}, {19.0, 1.7}},
         {" 99%", " 100%"}},
    };
    for (const Row& row : rows) EXPECT_EQ(shown(row.polls), row.lines) << row.what;
}

TEST(PercentLines, ANewStageStartsItsOwnClockAndPercentages) {
    PercentLines lines;
    lines.begin_stage(0.0);
    char line[64];
    ASSERT_TRUE(lines.text_at(5.0, 0.9, line, sizeof line));
    lines.begin_stage(6.0);
    EXPECT_FALSE(lines.text_at(7.0, 0.5, line, sizeof line));
    // This poll is 2.5 s into the new stage and its 20% lies below the 90% shown before, so it
    // appears only if begin_stage drops the last percentage as well as the old start.
    ASSERT_TRUE(lines.text_at(8.5, 0.2, line, sizeof line));
    EXPECT_STREQ(line, " 20%");
}

}  // namespace
