// One libFuzzer target; PM_FUZZ_ENTRY names the function of fuzz_entries.h it runs.
#include "fuzz_entries.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

// What libFuzzer calls.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// libFuzzer calls this once, before the first input. The platform and the message handler are set
// before the application object is built, because Qt reads the platform at that point.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int qargc = 1;
    // Static, because QGuiApplication keeps a reference to qargc and has to outlive this call.
    static QGuiApplication app(qargc, *argv);
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = pmfuzz::PM_FUZZ_ENTRY(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
        // Aborting makes libFuzzer keep the input as a crash.
        std::abort();
    }
    return 0;
}
