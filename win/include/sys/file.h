// flock and its operations: declared by win/posix.h, which every file of the Windows build sees.
#pragma once
