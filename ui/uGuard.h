#pragma once

#include <functional>

// The edge where the program's failures are caught. A handler that can fail (a Save that reads
// a box, a file command, a chart that reads the dates) runs under the guard: a typed failure it
// throws ends the handler there, the error box shows its message through the prompts, and the
// program goes on. Nothing is thrown through Qt's event dispatch.

// Runs `handler`; true when it ran to its end, false when the error box showed its failure.
bool Guarded(const std::function<void()>& handler);

// A slot for connect() that runs `method` of `receiver` under the guard, whatever arguments
// the signal carries.
template <class Receiver, class Method>
auto Guard(Receiver* receiver, Method method)
{
    return
        [receiver, method](auto&&...) { Guarded([receiver, method] { (receiver->*method)(); }); };
}
