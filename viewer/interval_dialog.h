#pragma once

// The slideshow's interval, asked of the user in whole seconds.
namespace vistolo {

/// The popup menu's "Tempo di ripetizione": asks for the seconds between two pictures and keeps
/// them in FOTO's Intervallo, in milliseconds. A zero, negative or non-numeric answer, or one too
/// large for the interval, is asked again with the same proposal; Cancel (or an empty answer)
/// keeps the interval it had. Unguarded.
void Tempodiripetizione_Click();

/// The prompt of the interval's input box.
extern const char* const IntervalPrompt;

} // namespace vistolo
