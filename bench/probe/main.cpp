// bench_probe: starts a browser program under measurement and reports, as one line of JSON, the
// moments and costs one benchmark mode asks for. scripts/bench runs it once per measured run.
//
//   bench_probe --mode startup|messages|resize|latency --window PREFIX [--box TITLE]
//               [--marker TEXT] [--loaded-title TEXT] [--log FILE] [--timeout S]
//               [--count N] [--bursts N] [--period-ms P] -- PROGRAM [ARGS...]
//
// The start page (bench/fixtures/start.html) does its part of each mode: it posts "loaded" when it
// has loaded, paints its background with its viewport's size, posts bursts of messages, or posts
// at known moments of the real-time clock.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "session.h"

namespace probe {
namespace {

class Report {
public:
    void Add(const std::string& key, double value) { Raw(key, Number(value)); }
    void Add(const std::string& key, const std::string& value) { Raw(key, Quoted(value)); }
    void Add(const std::string& key, const std::vector<double>& values) {
        std::string list = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) list += ',';
            list += Number(values[i]);
        }
        Raw(key, list + "]");
    }
    std::string Json() const { return "{" + body_ + "}"; }

private:
    static std::string Number(double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.12g", value);
        return text;
    }
    static std::string Quoted(const std::string& text) {
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }
    void Raw(const std::string& key, const std::string& value) {
        if (!body_.empty()) body_ += ',';
        body_ += Quoted(key);
        body_ += ':';
        body_ += value;
    }
    std::string body_;
};

void WaitLoaded(Session& s) {
    s.WaitFor([&] { return s.mainWindow() != 0; }, "the main window");
    s.WaitFor([&] { return s.loadedAt() >= 0; }, "the start page to load");
}

// A page message box, once seen, is closed as a user would close it, so that the program goes on
// from its main loop rather than from the box's, and with nothing over the page.
void CloseBoxes(Session& s) {
    for (const Box& box : s.boxes()) s.watch().Close(box.window);
    s.WaitFor(
        [&] {
            for (const Box& box : s.boxes())
                if (s.watch().Mapped(box.window)) return false;
            return true;
        },
        "the message boxes to close");
}

void Startup(Session& s, const Options& o, Report& r) {
    WaitLoaded(s);
    const long peak = s.program().PeakRssKiB();
    if (!o.marker.empty()) s.WaitFor([&] { return s.program().MarkerAt() >= 0; }, "the marker line");
    r.Add("window_ms", s.Ms(s.mainMappedAt()));
    if (!o.marker.empty()) r.Add("marker_ms", s.Ms(s.program().MarkerAt()));
    r.Add("loaded_ms", s.Ms(s.loadedAt()));
    r.Add("hwm_kib", static_cast<double>(peak));
    s.Sleep(1000);
    int processes = 0;
    r.Add("pss_kib", static_cast<double>(s.program().TotalPssKiB(&processes)));
    r.Add("processes", processes);
}

// The page announces each burst by painting its background's blue 100 + k, posts the burst half a
// second later and the next announcement 3.5 s after it has posted. The window measured takes in
// what the messages leave behind for later too (the engine collects the values' garbage on a timer).
void Messages(Session& s, const Options& o, Report& r) {
    WaitLoaded(s);
    CloseBoxes(s);
    s.WaitQuiet(300);
    const Window window = s.mainWindow();
    std::vector<double> perMessageUs, startMs;
    for (int k = 1; k <= o.bursts; ++k) {
        s.WaitFor(
            [&] {
                int width = 0, height = 0;
                return s.watch().Size(window, &width, &height) &&
                       s.watch().Pixel(window, width / 2, height * 2 / 3).b == 100 + k;
            },
            "the page to announce burst " + std::to_string(k));
        // Its repaint, before the first message: a busy UI process here means the probe saw the
        // announcement too late to measure the burst whole.
        const int64_t announced = s.program().CpuNs();
        s.Sleep(250);
        if (s.program().CpuNs() - announced > 25'000'000)
            throw Failure("burst " + std::to_string(k) + " began unseen");
        startMs.push_back(s.Ms(MonotonicNs()));
        perMessageUs.push_back(static_cast<double>(s.CpuOver(3000, 300)) / 1e3 / o.count);
    }
    r.Add("cpu_us_per_message", perMessageUs);
    r.Add("window_start_ms", startMs);
}

void Resizes(Session& s, const Options& o, Report& r) {
    WaitLoaded(s);
    CloseBoxes(s);
    s.WaitQuiet(300);
    const Window window = s.mainWindow();
    int width = 0, height = 0;
    if (!s.watch().Size(window, &width, &height)) throw Failure("the main window has gone");
    // The page paints rgb(innerWidth & 255, innerHeight & 255, 90): the difference to the window's
    // size is the frame around the view, the same after every resize.
    const Rgb first = s.watch().Pixel(window, width / 2, height * 2 / 3);
    if (first.b != 90) throw Failure("the start page's size colour is not on the screen");
    const int frameWidth = (width - first.r) & 255, frameHeight = (height - first.g) & 255;

    const int64_t cpuBefore = s.program().CpuNs();
    const int64_t wallBefore = MonotonicNs();
    for (int i = 0; i < o.count; ++i) {
        // Sizes that differ from the last in both directions, so that every step is seen.
        const int w = 600 + (i * 37) % 200, h = 420 + (i * 53) % 200;
        s.watch().Resize(window, w, h);
        const Rgb wanted{(w - frameWidth) & 255, (h - frameHeight) & 255, 90};
        s.WaitFor([&] { return s.watch().Pixel(window, w / 2, h * 2 / 3) == wanted; },
                  "the view to follow resize " + std::to_string(i + 1), 1);
    }
    const double resizes = o.count;
    r.Add("resizes_ms", std::vector<double>{s.Ms(wallBefore), s.Ms(MonotonicNs())});
    r.Add("cpu_ms_per_resize", static_cast<double>(s.program().CpuNs() - cpuBefore) / 1e6 / resizes);
    r.Add("wall_ms_per_resize", static_cast<double>(MonotonicNs() - wallBefore) / 1e6 / resizes);
}

void Latency(Session& s, const Options& o, Report& r) {
    s.WaitFor([&] { return s.mainWindow() != 0; }, "the main window");
    std::vector<double> latencies, mappedMs;
    const int64_t period = int64_t{o.periodMs} * 1'000'000;
    size_t closed = 0;
    s.WaitFor(
        [&] {
            for (; closed < s.boxes().size(); ++closed) {
                // The page posts on the period's boundaries of the real-time clock.
                const int64_t mapped = s.boxes()[closed].realtimeNs;
                latencies.push_back(static_cast<double>(mapped % period) / 1e6);
                mappedMs.push_back(s.Ms(s.boxes()[closed].monotonicNs));
                s.watch().Close(s.boxes()[closed].window);
            }
            return static_cast<int>(closed) >= o.count;
        },
        "the page's message boxes");
    r.Add("box_ms", latencies);
    r.Add("box_mapped_ms", mappedMs);
}

Options Parse(int argc, char** argv) {
    Options o;
    int i = 1;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) throw Failure(std::string("missing value for ") + name);
        return argv[++i];
    };
    auto number = [&](const char* name) {
        const std::string text = value(name);
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || n <= 0 || n > 1'000'000) throw Failure(std::string("bad number for ") + name);
        return static_cast<int>(n);
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            o.argv.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--mode")
            o.mode = value("--mode");
        else if (arg == "--window")
            o.windowPrefix = value("--window");
        else if (arg == "--box")
            o.boxTitle = value("--box");
        else if (arg == "--marker")
            o.marker = value("--marker");
        else if (arg == "--loaded-title")
            o.loadedTitle = value("--loaded-title");
        else if (arg == "--log")
            o.log = value("--log");
        else if (arg == "--timeout")
            o.timeoutSeconds = number("--timeout");
        else if (arg == "--count")
            o.count = number("--count");
        else if (arg == "--bursts")
            o.bursts = number("--bursts");
        else if (arg == "--period-ms")
            o.periodMs = number("--period-ms");
        else
            throw Failure("unknown option " + arg);
    }
    if (o.mode != "startup" && o.mode != "messages" && o.mode != "resize" && o.mode != "latency")
        throw Failure("unknown mode '" + o.mode + "'");
    if (o.argv.empty()) throw Failure("no program given after --");
    if (o.boxTitle.empty() && o.loadedTitle.empty()) throw Failure("give --box or --loaded-title");
    if (o.mode != "startup" && o.boxTitle.empty()) throw Failure("mode " + o.mode + " needs --box");
    return o;
}

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
    using namespace probe;
    Report report;
    int status = 0;
    try {
        const Options options = Parse(argc, argv);
        report.Add("mode", options.mode);
        Session session(options);
        // The run's start on the monotonic clock, to line its moments up with a profiler's record.
        report.Add("start_monotonic_s", static_cast<double>(session.Start()) / 1e9);
        if (options.mode == "startup")
            Startup(session, options, report);
        else if (options.mode == "messages")
            Messages(session, options, report);
        else if (options.mode == "resize")
            Resizes(session, options, report);
        else
            Latency(session, options, report);
        report.Add("ok", 1);
    } catch (const std::exception& e) {
        report.Add("ok", 0);
        report.Add("error", e.what());
        status = 1;
    }
    std::printf("%s\n", report.Json().c_str());
    return status;
}
