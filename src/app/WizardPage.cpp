#include "app/WizardPage.h"

#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace quillory {

void OpenWebAddress(const char* address) {
    // Without a web browser the user still learns where to go.
    if (!CurrentShell().OpenAddress(address))
        ShowMessage(MessageKind::Warning, std::string("The desktop could not open the web address:\r\n") + address +
                                              "\r\n\r\nNo web browser is set to open it, or it could not start. "
                                              "Please open the address in your web browser.");
}

}  // namespace quillory
