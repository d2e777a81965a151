#include "fmMain.h"
#include "fmSplash.h"
#include "uApplication.h"
#include "uForms.h"

int main(int argc, char* argv[])
{
    KorvaneApplication app(argc, argv);
    const auto splash = ShowSplashScreen();
    CreateForms();
    frmMain->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
