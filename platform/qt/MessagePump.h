#pragma once
// Waiting on the user-interface thread without freezing it.

// Handles pending window messages, waiting up to maxWaitMs for one to arrive
// when none is pending. Never waits longer, so a caller's loop always wakes.
void PumpMessage(int maxWaitMs = 5);

// Blocks the user-interface thread for ms milliseconds, handling no messages.
void SleepUiMs(int ms);
