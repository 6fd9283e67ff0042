// Process set-up shared by every program: descriptors 0, 1 and 2 are open before anything else
// opens a file, so that no track, chart or display can take one of their numbers and receive
// what is meant for standard input, output or error.
#pragma once

// Opens each of descriptors 0 to 2 that is closed on /dev/null; returns a bit (1 << descriptor)
// for each of them.
int OpenMissingStandardDescriptors();
