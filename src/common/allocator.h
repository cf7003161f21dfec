#pragma once

// Tunes the C library's allocator for a long-running till: large blocks (decoded pages of data,
// images, reply bodies) go back to the system when freed instead of staying in the process after a
// page with big data was left. Called once, first thing in main.
void tuneAllocator();
