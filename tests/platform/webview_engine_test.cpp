// The engine base: page strings taken whole, work deferred to the loop, event lists, zoom steps.
#include <glib.h>
#include <gtest/gtest.h>
#include <wrl.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/strings.h"
#include "text/utf.h"
#include "engine/zoom.h"

namespace {

// The host's allocator is CoTaskMemAlloc, so strings from engine::TaskAllocString are freed with
// CoTaskMemFree, as the large-message test does.
void* TaskAlloc(size_t bytes) {
    return CoTaskMemAlloc(bytes);
}
void TaskFree(void* block) {
    CoTaskMemFree(block);
}
// The window callbacks all report failure and messages are dropped, because none of these tests
// needs a real window.
BOOL NoClientArea(HWND, void*, const RECT*) {
    return FALSE;
}
BOOL NoWindow(HWND) {
    return FALSE;
}
BOOL NoRect(HWND, RECT*) {
    return FALSE;
}
void Quiet(const wchar_t*) {}

// Aggregate initialisation, so the values must follow the struct's field order: size, version,
// then the callbacks.
const TessalyWebViewHost kTestHost{sizeof(TessalyWebViewHost),
                                   TESSALY_WEBVIEW_HOST_VERSION,
                                   NoClientArea,
                                   NoWindow,
                                   NoRect,
                                   TaskAlloc,
                                   TaskFree,
                                   Quiet};

class EngineBase : public ::testing::Test {
protected:
    // Each test installs the host first, so engine code that allocates or logs has one to call.
    void SetUp() override { engine::SetHost(&kTestHost); }
};

struct Utf16Case {
    std::u16string units;
    std::wstring expected;
};

TEST_F(EngineBase, Utf16BecomesWideWithLoneSurrogatesReplaced) {
    // A valid surrogate pair becomes one character, each unpaired high or low surrogate becomes
    // U+FFFD, and embedded nulls stay. In the last case the first D800 is followed by another high
    // surrogate, so it is replaced, and the following D800 DC00 pair gives U+10000.
    const Utf16Case cases[] = {
        {u"plain", L"plain"},
        {std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3)},
        {u"\xD83D\xDE00", L"\U0001F600"},
        {u"x\xD800y", L"x\uFFFDy"},
        {u"x\xDC00", L"x\uFFFD"},
        {u"\xD800", L"\uFFFD"},
        {u"\xDE00\xD83D", L"\uFFFD\uFFFD"},
        {u"\xD800\xD800\xDC00", L"\uFFFD\U00010000"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::FromUtf16(c.units), c.expected);
}

TEST_F(EngineBase, JsonStringLiteralsKeepEveryCodeUnit) {
    const struct {
        std::string json;
        std::optional<std::u16string> units;
    } cases[] = {
        {R"("hello")", u"hello"},
        {R"("a\u0000b")", std::u16string(u"a\0b", 3)},
        {R"("x\ud800y")", u"x\xD800y"},
        {R"("\uD83D\uDE00")", u"\xD83D\xDE00"},
        {"\"\xC3\xA9\xF0\x9F\x98\x80\"", u"\u00E9\xD83D\xDE00"},
        {R"("\"\\\/\b\f\n\r\t")", u"\"\\/\b\f\n\r\t"},
        {" \"\" ", u""},
        {"\"\xFF\"", u"\uFFFD"},
        {"hello", std::nullopt},
        {R"("unterminated)", std::nullopt},
        {R"("a" "b")", std::nullopt},
        {R"("\x")", std::nullopt},
        {R"("\u12")", std::nullopt},
        {"\"a\nb\"", std::nullopt},
        {"42", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::ParseJsonString(c.json), c.units) << c.json;
}

TEST_F(EngineBase, SixteenMebibyteMessageArrivesWhole) {
    // 16 << 20 is 16,777,216 units: kUnits - 2 'x' characters plus the two escapes make exactly
    // kUnits.
    constexpr size_t kUnits = 16u << 20;
    std::string json = "\"" + std::string(kUnits - 2, 'x') + R"(\ud800\u0000")";
    const auto units = engine::ParseJsonString(json);
    ASSERT_TRUE(units.has_value());
    ASSERT_EQ(units->size(), kUnits);
    const std::wstring wide = text::FromUtf16(*units);
    // The lone surrogate is now U+FFFD and the page's null sits at kUnits - 1, so the copy must go
    // by length rather than stop at the first null.
    LPWSTR copy = engine::TaskAllocString(wide);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[kUnits - 3], L'x');
    EXPECT_EQ(copy[kUnits - 2], L'\uFFFD');
    EXPECT_EQ(copy[kUnits - 1], L'\0');  // the page's own null, kept
    EXPECT_EQ(copy[kUnits], L'\0');      // and the terminator after it
    CoTaskMemFree(copy);
}

TEST_F(EngineBase, WideToUtf8RefusesWhatGLibCannotTake) {
    EXPECT_EQ(engine::Utf8FromWide(L"https://example.org/\u00e9"),
              std::string("https://example.org/\xC3\xA9"));
    // Embedded nulls, unpaired surrogates and values above U+10FFFF give nullopt rather than a
    // partial string; FromUtf8 turns an incomplete trailing sequence into one U+FFFD.
    EXPECT_EQ(engine::Utf8FromWide(std::wstring(L"a\0b", 3)), std::nullopt);
    EXPECT_EQ(engine::Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
    EXPECT_EQ(engine::Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0x110000))), std::nullopt);
    EXPECT_EQ(text::FromUtf8("\xC3\xA9\xC3"), L"\u00e9\uFFFD");
}

TEST_F(EngineBase, DeferredTasksRunLaterInOrderAndContainExceptions) {
    std::vector<int> ran;
    engine::PostLater([&] { ran.push_back(1); });
    engine::PostLater([] { throw std::runtime_error("stopped at the loop"); });
    engine::PostLater([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "a task ran inside the call that posted it";
    // Tasks run only while the GLib main context iterates; up to ten non-blocking passes, stopping
    // once both recording tasks have run, and the throwing task must not keep the third from
    // running.
    for (int i = 0; i < 10 && ran.size() < 2; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(EngineBase, GuardTurnsExceptionsIntoResults) {
    // bad_alloc maps to E_OUTOFMEMORY, any other thrown value to E_UNEXPECTED, and a returned
    // HRESULT passes through unchanged.
    EXPECT_EQ(engine::Guard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(engine::Guard([]() -> HRESULT { throw 7; }), E_UNEXPECTED);
    EXPECT_EQ(engine::Guard([] { return S_FALSE; }), S_FALSE);
}

TEST_F(EngineBase, EventListSurvivesHandlersThatUnsubscribe) {
    engine::EventList<ICoreWebView2ZoomFactorChangedEventHandler> list;
    std::vector<int> calls;
    EventRegistrationToken first{}, second{};
    auto unsubscribing = Microsoft::WRL::Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
        [&](ICoreWebView2Controller*, IUnknown*) {
            calls.push_back(1);
            list.Remove(first);
            list.Remove(second);
            return S_OK;
        });
    auto other = Microsoft::WRL::Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
        [&](ICoreWebView2Controller*, IUnknown*) { return calls.push_back(2), S_FALSE; });
    ASSERT_EQ(list.Add(unsubscribing.Get(), &first), S_OK);
    ASSERT_EQ(list.Add(other.Get(), &second), S_OK);
    EXPECT_NE(first.value, second.value);
    // The first handler removes both entries, yet Raise still calls the second and returns the
    // results in the order the handlers were added.
    EXPECT_EQ(list.Raise(nullptr, nullptr), (std::vector<HRESULT>{S_OK, S_FALSE}));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.Size(), 0u);
    // Removing a token that is already gone still succeeds.
    EXPECT_EQ(list.Remove(first), S_OK);
    EXPECT_EQ(list.Add(nullptr, &first), E_POINTER);
}

TEST_F(EngineBase, ZoomStepsLikeABrowser) {
    const struct {
        double from;
        int direction;
        double to;
    } steps[] = {
        {1.0, +1, 1.1},  {1.0, -1, 0.9},     {1.1, +1, 1.25}, {0.9, -1, 0.8},
        {1.05, +1, 1.1}, {1.05, -1, 1.0},    {5.0, +1, 5.0},  {0.25, -1, 0.25},
        {3.0, 0, 1.0},   {1.0999, +1, 1.25}, {0.1, +1, 0.25}, {9.0, -1, 5.0},
    };
    for (const auto& s : steps) {
        EXPECT_DOUBLE_EQ(engine::StepZoom(s.from, s.direction), s.to) << s.from << " by " << s.direction;
    }
    double zoom = 0;
    // Positive values are clamped into 0.25 to 5.0 and accepted; zero, negatives and NaN are
    // refused.
    EXPECT_TRUE(engine::ClampZoom(10.0, &zoom));
    EXPECT_DOUBLE_EQ(zoom, 5.0);
    EXPECT_TRUE(engine::ClampZoom(0.1, &zoom));
    EXPECT_DOUBLE_EQ(zoom, 0.25);
    EXPECT_FALSE(engine::ClampZoom(0.0, &zoom));
    EXPECT_FALSE(engine::ClampZoom(-1.0, &zoom));
    EXPECT_FALSE(engine::ClampZoom(std::nan(""), &zoom));
}

}  // namespace
