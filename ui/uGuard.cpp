/*
 * Runs a handler and turns a thrown KorvaneError or std::exception into an error box; exceptions
 * of other types pass through. A std::exception's what() text is read in the local 8-bit encoding.
 */
#include "ui/uGuard.h"

#include "model/uErrors.h"
#include "ui/uPrompts.h"

#include <exception>

bool Guarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const KorvaneError& error) {
        Prompts::showError(error.message());
    } catch (const std::exception& error) {
        Prompts::showError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
