#pragma once
// The two operations of the compression manager, each on its own.

#include "CarFile.h"
#include "FileMaskCollector.h"

#include <vector>

class TCompressionManager;

// Writes the found files into the archive's volumes.
void packArchive(TCompressionManager &manager, const std::vector<TFoundFile> &found, qint64 total,
                 const TCarOperationGuard &guard);
// Reads the archive from its first given volume and writes its files.
void unpackArchive(TCompressionManager &manager, const TCarOperationGuard &guard);
