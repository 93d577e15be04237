// The full forms of paths, as GetFullPathNameW gives them: one table for the
// simulation's tests and for the real call under Wine. In a path, {cwd} stands for
// the current folder (without a trailing backslash) and {drive} for its drive ("C:").
#pragma once

namespace contract {

struct FullPathCase {
    const char* name;
    const char16_t* path;
    const char16_t* full;
};

inline constexpr FullPathCase kFullPathCases[] = {
    {"absolute_as_it_stands", u"C:\\A\\B", u"C:\\A\\B"},
    {"trailing_backslash_kept", u"C:\\A\\B\\", u"C:\\A\\B\\"},
    {"forward_slashes", u"C:/A/B/", u"C:\\A\\B\\"},
    {"runs_of_separators_collapse", u"C:\\A\\\\\\B", u"C:\\A\\B"},
    {"dots_applied", u"C:\\A\\.\\B\\..\\C", u"C:\\A\\C"},
    {"never_above_the_root", u"C:\\..\\..\\A", u"C:\\A"},
    {"last_dot_segment", u"C:\\A\\.", u"C:\\A"},
    {"last_dot_dot_segment", u"C:\\A\\B\\..", u"C:\\A"},
    {"trailing_dots_and_spaces_of_the_last_segment", u"C:\\A\\B. . ", u"C:\\A\\B"},
    {"single_trailing_period_of_a_segment", u"C:\\A.\\B", u"C:\\A\\B"},
    {"trailing_space_kept_before_a_backslash", u"C:\\A \\", u"C:\\A \\"},
    {"relative", u"A\\B", u"{cwd}\\A\\B"},
    {"relative_with_dots", u"A\\..\\B\\.", u"{cwd}\\B"},
    {"the_current_folder", u".", u"{cwd}"},
    {"rooted_on_the_current_drive", u"\\A\\B", u"{drive}\\A\\B"},
    {"drive_relative_on_the_current_drive", u"{drive}A", u"{cwd}\\A"},
    {"unc", u"\\\\server\\share\\A\\..\\B", u"\\\\server\\share\\B"},
    {"unc_never_above_the_share", u"\\\\server\\share\\..\\..\\A", u"\\\\server\\share\\A"},
};

}  // namespace contract
