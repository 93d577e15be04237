// The updater's steps know neither the dialog nor the application object, and no two
// of its files depend on each other in a circle. Read from the sources themselves, so a
// later include that ties a step back to the dialog fails here rather than in review.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A unit is a header and its source: "mirror_folder" for mirror_folder.h and .cpp.
using Graph = std::map<std::string, std::set<std::string>>;

Graph UpdaterIncludes() {
    const std::regex include(R"re(^\s*#\s*include\s+"Updater/([A-Za-z0-9_]+)\.h")re");
    Graph graph;
    for (const auto& entry : fs::directory_iterator(fs::path(TV_SOURCE_DIR) / "Updater")) {
        const fs::path& path = entry.path();
        if (path.extension() != ".h" && path.extension() != ".cpp") continue;
        const std::string unit = path.stem().string();
        auto& edges = graph[unit];
        std::ifstream file(path);
        std::smatch match;
        for (std::string line; std::getline(file, line);)
            if (std::regex_search(line, match, include) && match[1] != unit) edges.insert(match[1]);
    }
    return graph;
}

// One circle of units, or empty when there is none.
std::string FindCycle(const Graph& graph) {
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& unit) {
        state[unit] = 1;
        path.push_back(unit);
        if (auto it = graph.find(unit); it != graph.end())
            for (const auto& next : it->second) {
                if (state[next] == 1) {
                    for (auto p = std::find(path.begin(), path.end(), next); p != path.end(); ++p) cycle += *p + " -> ";
                    cycle += next;
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        path.pop_back();
        state[unit] = 2;
        return false;
    };
    for (const auto& [unit, edges] : graph)
        if (state[unit] == 0 && visit(unit)) return cycle;
    return {};
}

TEST(UpdaterLayout, NoTwoFilesDependOnEachOtherInACircle) {
    const Graph graph = UpdaterIncludes();
    ASSERT_TRUE(graph.count("updater_dlg")) << "the sources were not found under " << TV_SOURCE_DIR;
    EXPECT_EQ(FindCycle(graph), "");
}

TEST(UpdaterLayout, StepsKnowNeitherTheDialogNorTheApplication) {
    const Graph graph = UpdaterIncludes();
    for (const char* step : {"preflight", "folder_checks", "stop_application", "mirror_folder", "restart_application"}) {
        ASSERT_TRUE(graph.count(step)) << step << " is not among the updater's files";
        for (const char* shell : {"updater_dlg", "updater_app"})
            EXPECT_FALSE(graph.at(step).count(shell)) << step << " includes " << shell;
    }
}

}  // namespace
