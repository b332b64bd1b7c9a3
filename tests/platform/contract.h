#pragma once

// A small test runner for the plain platform part, so its contract tests are plain C++ and
// build for every system it runs on (no Qt and no test library there).

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace contract {

struct Failure {
    std::string what;
};

struct Case {
    const char *name;
    std::function<void()> body;
};

inline std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

struct Register {
    Register(const char *name, std::function<void()> body) { cases().push_back({name, std::move(body)}); }
};

template <typename A, typename B>
void equal(const A &actual, const B &expected, const char *a, const char *b, const char *file, int line)
{
    if (actual == expected)
        return;
    std::ostringstream out;
    out << file << ":" << line << ": " << a << " == " << b << " (got " << actual << ", expected " << expected << ")";
    throw Failure{out.str()};
}

inline void check(bool ok, const char *text, const std::string &detail, const char *file, int line)
{
    if (ok)
        return;
    std::ostringstream out;
    out << file << ":" << line << ": " << text << (detail.empty() ? "" : " (" + detail + ")");
    throw Failure{out.str()};
}

// Runs the cases named on the command line, or all; 0 when all passed.
inline int run(int argc, char **argv)
{
    int failed = 0, ran = 0;
    for (const Case &c : cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || c.name == std::string(argv[i]);
        if (!wanted)
            continue;
        ++ran;
        try {
            c.body();
            std::printf("PASS   %s\n", c.name);
        } catch (const Failure &f) {
            ++failed;
            std::printf("FAIL!  %s: %s\n", c.name, f.what.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("Totals: %d passed, %d failed\n", ran - failed, failed);
    return failed == 0 && ran > 0 ? 0 : 1;
}

} // namespace contract

#define CONTRACT_CAT2(a, b) a##b
#define CONTRACT_CAT(a, b) CONTRACT_CAT2(a, b)
#define CONTRACT_CASE(name)                                                                                      \
    static void name();                                                                                          \
    static const contract::Register CONTRACT_CAT(register_, name)(#name, &name);                                 \
    static void name()
#define EXPECT_EQ(a, b) contract::equal((a), (b), #a, #b, __FILE__, __LINE__)
#define EXPECT_TRUE(x) contract::check(bool(x), #x, {}, __FILE__, __LINE__)
#define EXPECT_TRUE_WHY(x, why) contract::check(bool(x), #x, (why), __FILE__, __LINE__)
