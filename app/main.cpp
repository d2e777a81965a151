#include "fmMain.h"
#include "uApplication.h"
#include "uForms.h"

int main(int argc, char* argv[])
{
    KorvaneApplication app(argc, argv);
    CreateForms();
    frmMain->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
