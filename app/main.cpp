#include "ui/fmMain.h"
#include "ui/fmSplash.h"
#include "ui/uApplication.h"
#include "ui/uStartup.h"

int main(int argc, char* argv[])
{
    // --version and --help are answered before Qt reaches for the window system, so they
    // work without a display. Qt's own options (-platform and the like) are only known once
    // the application object has taken them out, so the command line is read again then.
    const StartRequest early = ParseCommandLine(RawArguments(argc, argv));
    if (early.kind == StartRequest::Kind::Version || early.kind == StartRequest::Kind::Help)
        return AnswerWithoutWindows(early);

    // Qt Charts needs a QApplication; a summary needs no display, so it gets the offscreen
    // platform, chosen before the application object exists.
    if (AsksForSummary(RawArguments(argc, argv)))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvaneApplication app(argc, argv);
    const StartRequest request = ParseCommandLine(QCoreApplication::arguments());
    if (request.kind == StartRequest::Kind::Summary)
        return WriteSummary(request);
    if (request.kind != StartRequest::Kind::Run)
        return AnswerWithoutWindows(request);

    const auto splash = ShowSplashScreen();
    const auto mainWindow = StartMainWindow(request.fileName);
    return app.exec();
}
