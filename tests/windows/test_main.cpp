// Entry of every Windows test program. The build links Unicode entry points
// (-municode), so GoogleTest's own main would never be called.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), n, nullptr, nullptr);
        arguments.push_back(argument);
    }
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = argc;
    ::testing::InitGoogleTest(&count, pointers.data());
    return RUN_ALL_TESTS();
}
