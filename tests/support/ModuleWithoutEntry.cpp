// A module that a test places where the composition module belongs: it loads, but lacks the
// composition entry point.
extern "C" __attribute__((visibility("default"))) int TessalyNotTheCompositionModule() {
    return 0;
}
