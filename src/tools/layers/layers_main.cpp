// tarnwick-layers SRC [--known FILE]: reads the includes of the Qt-free core
// (SRC/core/<folder> and SRC/platform), prints its folders from the bottom
// up, and fails on a Qt include and on any include that closes a circle
// between folders, unless FILE lists that include ("from -> to" per line,
// '#' starts a comment) as one still to be taken out. A listed include that
// no longer closes a circle fails too, so the list only ever shrinks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Edge {
  std::string from, to;
  // Orders by from, then to, so sets and maps of edges print in a stable order.
  bool operator<(const Edge& o) const { return std::tie(from, to) < std::tie(o.from, o.to); }
};

struct Graph {
  // Must be complete before ReadUnit runs, because includes of folders not listed here are
  // dropped.
  std::set<std::string> units;
  std::map<Edge, std::string> edges;  // an edge and the first include that makes it
  std::vector<std::string> qtIncludes;
};

std::string Trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  // base() of the reverse iterator points just past the last non-space character, so only the tail
  // is erased.
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// Adds to the graph what the .h and .cpp files below one folder include. Edges join folders, not
// files, so many includes between the same two folders make one edge.
void ReadUnit(Graph& g, const fs::path& dir, const std::string& unit, const fs::path& src) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::string t = Trim(line);
      if (t.rfind("#include", 0) != 0) continue;
      std::string arg = Trim(t.substr(8));
      // Too short to hold two delimiters and a name.
      if (arg.size() < 3) continue;
      std::string where = fs::relative(entry.path(), src).string() + ":" + std::to_string(n);
      // Takes the text between the delimiters: for <QString> the closing one is at position 8, so
      // 7 characters are kept.
      std::string name = arg.substr(1, arg.find_first_of("\">", 1) - 1);
      // Comes before the quote test below, so Qt headers are caught in either style of include.
      if (name.rfind("Q", 0) == 0 || name.rfind("qt", 0) == 0) {
        g.qtIncludes.push_back(where + ": " + t);
        continue;
      }
      if (arg[0] != '"') continue;
      std::string first = name.substr(0, name.find('/'));
      // Skips names without a folder, includes within the same folder, and folders outside the
      // graph. From unit "a", "b/x.h" gives the edge a -> b if b is a unit.
      if (first == name || first == unit || !g.units.count(first)) continue;
      // emplace leaves an existing entry alone, so the first place found stays.
      g.edges.emplace(Edge{unit, first}, where);
    }
  }
}

// Strongly connected folders (Tarjan), each a circle when it has two or more.
std::vector<std::vector<std::string>> Circles(const Graph& g) {
  // index numbers the folders in the order they are visited; low is the smallest index known to be
  // reachable through folders still on the stack.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    for (const auto& [e, _] : g.edges) {
      if (e.from != v) continue;
      if (!index.count(e.to)) {
        visit(e.to);
        low[v] = std::min(low[v], low[e.to]);
      } else if (onStack.count(e.to)) {
        // Only folders still on the stack count. One already taken off belongs to a finished group
        // and would wrongly join the two.
        low[v] = std::min(low[v], index[e.to]);
      }
    }
    // Nothing earlier can be reached from v, so v and all above it on the stack form one group.
    // With a -> b and b -> a, a gets 0 and b gets 1; b sees a and its low drops to 0, so b is not
    // split off, and a then pops both.
    if (low[v] == index[v]) {
      std::vector<std::string> scc;
      std::string w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack.erase(w);
        scc.push_back(w);
      } while (w != v);
      out.push_back(scc);
    }
  };
  for (const auto& u : g.units)
    if (!index.count(u)) visit(u);
  return out;  // in reverse topological order: lowest folders first
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tarnwick-layers SRC [--known FILE]\n";
    return 2;
  }
  fs::path src = argv[1];
  std::set<Edge> known;
  // Arguments are taken in pairs, and a pair with another name is skipped. Several --known files
  // add up.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) != "--known") continue;
    std::ifstream in(argv[i + 1]);
    if (!in) {
      std::cerr << "cannot read " << argv[i + 1] << "\n";
      return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
      // Without a '#', find gives npos and substr keeps the whole line.
      line = Trim(line.substr(0, line.find('#')));
      auto arrow = line.find("->");
      if (arrow == std::string::npos) continue;
      known.insert({Trim(line.substr(0, arrow)), Trim(line.substr(arrow + 2))});
    }
  }

  Graph g;
  std::vector<std::pair<std::string, fs::path>> dirs;
  if (fs::is_directory(src / "core"))
    for (const auto& e : fs::directory_iterator(src / "core"))
      if (e.is_directory()) dirs.emplace_back(e.path().filename().string(), e.path());
  if (fs::is_directory(src / "platform")) dirs.emplace_back("platform", src / "platform");
  if (dirs.empty()) {
    std::cerr << "no core folders under " << src << "\n";
    return 2;
  }
  // A separate pass before reading: filled in step with ReadUnit, the set would lack the later
  // folders and lose edges to them.
  for (const auto& [unit, _] : dirs) g.units.insert(unit);
  for (const auto& [unit, dir] : dirs) ReadUnit(g, dir, unit, src);

  int failures = 0;
  for (const auto& q : g.qtIncludes) {
    std::cout << "Qt in the core: " << q << "\n";
    ++failures;
  }

  auto circles = Circles(g);
  std::set<Edge> inCircles;
  std::cout << "Folders from the bottom up:\n";
  for (const auto& scc : circles) {
    std::set<std::string> members(scc.begin(), scc.end());
    std::cout << "  ";
    for (size_t i = 0; i < scc.size(); ++i) std::cout << (i ? " = " : "") << scc[i];
    std::cout << (scc.size() > 1 ? "   (a circle)\n" : "\n");
    if (scc.size() < 2) continue;
    // Inside such a group each folder can reach every other, so any edge between two members
    // closes a circle.
    for (const auto& [e, where] : g.edges)
      if (members.count(e.from) && members.count(e.to)) inCircles.insert(e);
  }
  for (const Edge& e : inCircles) {
    // A listed edge is still printed but does not count as a failure.
    bool listed = known.count(e) > 0;
    std::cout << (listed ? "still to take out: " : "NEW include closing a circle: ") << e.from
              << " -> " << e.to << "  (" << g.edges.at(e) << ")\n";
    if (!listed) ++failures;
  }
  // Also catches a listed edge that is not in the graph at all, such as a misspelt folder.
  for (const Edge& e : known)
    if (!inCircles.count(e)) {
      std::cout << "no longer in a circle, strike it from the list: " << e.from << " -> " << e.to
                << "\n";
      ++failures;
    }
  std::cout << (failures ? "FAILED" : "ok") << ": " << g.units.size() << " folders, "
            << g.edges.size() << " folder includes, " << inCircles.size()
            << " still closing circles\n";
  // 1 means a rule was broken; 2, returned earlier, means the check could not run.
  return failures ? 1 : 0;
}
