#include <QApplication>

#include "app/TForm1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quillory::PrepareWizardApplication();
    quillory::TForm1 form;
    if (form.StartupFailed()) return 1;
    form.show();
    return QApplication::exec();
}
