/*
 * Builds the application and the wizard window, and ends with 1 when start-up failed.
 */
#include <QApplication>

#include "app/WizardWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quillory::PrepareWizardApplication();
    quillory::WizardWindow form;
    if (form.StartupFailed()) return 1;
    form.show();
    return QApplication::exec();
}
