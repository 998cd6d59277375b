// Window subclasses: any order of adding and removing, also from inside a subclass procedure,
// calls each installed subclass once, newest first, and then the window's own procedure.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace {

// A private message number in the application range, so only the test's own SendMessageW is
// recorded and the window's ordinary messages pass through the chain unmarked.
constexpr UINT kProbe = WM_APP + 40;

std::string g_calls;  // one letter per subclass called, '.' for the window's own procedure
// How many Letter frames are currently inside DefSubclassProc; it grows by one for each subclass
// the message has passed, and the guard in Letter reads it.
int g_depth = 0;
// What a subclass does the first time it sees the probe, before passing it on.
std::map<UINT_PTR, std::function<void(HWND)>> g_actions;

// The class's own procedure ends every chain, so a probe result such as "BA." reads: subclass B
// ran, then A, then this procedure.
LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) g_calls += '.';
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// One procedure serves every subclass; the id, which is the letter's character value, tells the
// installations apart, so the same function can sit in the chain several times.
LRESULT CALLBACK Letter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    // A chain that calls itself stops here instead of running until the stack is gone.
    if (g_depth >= 8) return 0;
    if (msg == kProbe) {
        g_calls += static_cast<char>(id);
        // The action is moved out and erased before it runs, so it fires only on the first probe,
        // and an action that adds or removes subclasses cannot reach the erased entry or leave the
        // iterator dangling.
        if (auto it = g_actions.find(id); it != g_actions.end()) {
            auto action = std::move(it->second);
            g_actions.erase(it);
            action(hwnd);
        }
    }
    // DefSubclassProc passes the message to the next older subclass, or to OwnProc when none is
    // left; the depth counts the frames still waiting below.
    ++g_depth;
    const LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
    --g_depth;
    return r;
}

// The char id is widened to UINT_PTR, the same value Letter appends back as a char.
void Add(HWND h, char id) {
    ASSERT_TRUE(SetWindowSubclass(h, Letter, static_cast<UINT_PTR>(id), 0));
}
// RemoveWindowSubclass fails for a pair that is not installed, so removing twice trips this
// assertion.
void Remove(HWND h, char id) {
    ASSERT_TRUE(RemoveWindowSubclass(h, Letter, static_cast<UINT_PTR>(id)));
}

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class is registered once per process; later SetUp calls reuse the stored result.
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = OwnProc;
            wc.lpszClassName = L"SubclassTest";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_calls.clear();
        g_depth = 0;
        g_actions.clear();
    }
    static HWND MakeWindow() {
        return CreateWindowExW(0, L"SubclassTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // SendMessageW runs the whole chain before it returns, so the string holds exactly this one
    // message's path.
    static std::string Probe(HWND h) {
        g_calls.clear();
        SendMessageW(h, kProbe, 0, 0);
        return g_calls;
    }
};

TEST_F(SubclassTest, EachInstalledSubclassIsCalledOnceThenTheWindowsOwnProcedure) {
    struct Case {
        const char* what;
        std::function<void(HWND)> setUp;                   // before the first probe
        std::map<char, std::function<void(HWND)>> during;  // what a subclass does inside the first probe
        const char* first;
        const char* second;
    };
    // "first" is the path of the probe during which the actions run, "second" is the path of the
    // next one. For "the running one removes itself", B still passes the message on (CBA.), and
    // from then on only C and A remain (CA.).
    const Case cases[] = {
        {"two installed", [](HWND h) { Add(h, 'A'), Add(h, 'B'); }, {}, "BA.", "BA."},
        {"the last removed, then one added again",
         [](HWND h) { Add(h, 'A'), Remove(h, 'A'), Add(h, 'A'); },
         {},
         "A.",
         "A."},
        {"all removed",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'), Remove(h, 'B'), Remove(h, 'A'); },
         {},
         ".",
         "."},
        {"an older one removed by the running one",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'), Add(h, 'C'); },
         {{'C', [](HWND h) { Remove(h, 'B'); }}},
         "CA.",
         "CA."},
        {"the running one removes itself",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'), Add(h, 'C'); },
         {{'B', [](HWND h) { Remove(h, 'B'); }}},
         "CBA.",
         "CA."},
        {"a newer one removed while it waits for the older",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'); },
         {{'A', [](HWND h) { Remove(h, 'B'); }}},
         "BA.",
         "A."},
        {"the only one removes itself, then adds itself again",
         [](HWND h) { Add(h, 'A'); },
         {{'A', [](HWND h) { Remove(h, 'A'), Add(h, 'A'); }}},
         "A.",
         "A."},
        {"one added by the running one comes first from the next message on",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'); },
         {{'B', [](HWND h) { Add(h, 'C'); }}},
         "BA.",
         "CBA."},
        {"every one removed by the first",
         [](HWND h) { Add(h, 'A'), Add(h, 'B'); },
         {{'B', [](HWND h) { Remove(h, 'A'), Remove(h, 'B'); }}},
         "B.",
         "."},
    };
    for (const auto& c : cases) {
        HWND h = MakeWindow();
        ASSERT_NE(h, nullptr);
        c.setUp(h);
        g_actions.clear();
        // Actions are keyed by the widened id, matching the id Letter looks up.
        for (const auto& [id, action] : c.during) g_actions[static_cast<UINT_PTR>(id)] = action;
        EXPECT_EQ(Probe(h), c.first) << c.what;
        EXPECT_EQ(Probe(h), c.second) << c.what;
        DestroyWindow(h);
    }
}

TEST_F(SubclassTest, TheWindowGetsItsOwnProcedureBackWhenTheLastSubclassGoes) {
    HWND h = MakeWindow();
    Add(h, 'A');
    // While any subclass is installed, the window's procedure slot holds something other than
    // OwnProc.
    EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)), &OwnProc);
    Remove(h, 'A');
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)), &OwnProc);
    // Once removed, the same subclass cannot be removed a second time.
    EXPECT_FALSE(RemoveWindowSubclass(h, Letter, 'A'));
    DestroyWindow(h);
}

}  // namespace
