/*
 * Turns the exception currently being handled into one line of text and writes it to the error
 * log, so that a handler can drop it without losing its cause.
 */
#include "toolkit/window/HandlerErrors.h"

#include "core/ExceptionInfo.h"
#include "core/Logger.h"

#include <exception>
#include <ostream>
#include <string>

namespace VY {

namespace {

std::string describeCurrentException()
{
    try {
        // The bare rethrow recovers the exception's type for the clauses below; it needs an
        // exception that is already being handled.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const App::ExceptionInfo& e) {
        return "toolkit error " + std::to_string(e.code);
    } catch (const char* text) {
        return text != nullptr ? text : "(no text)";
    } catch (...) {
        return "an unknown exception";
    }
}

} // namespace

void logDroppedException(const char* source) noexcept
{
    try {
        Logger::instance().getChannel("Window").error()
            << "dropped an exception from " << source << ": " << describeCurrentException() << std::endl;
    } catch (...) {
        // Nothing is left to report with.
    }
}

} // namespace VY
