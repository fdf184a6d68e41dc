/*
 * Turns exceptions into text; current_error_text() rethrows the exception being handled, so it
 * must be called during a catch.
 */
#include "base/error_text.h"

QString failure_description(const std::exception &failure) { return QString::fromUtf8(failure.what()); }

QString current_error_text()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return failure_description(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
