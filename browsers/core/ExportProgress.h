#pragma once
// The rows a list export will write, for its progress (TPacedProgress), asked
// cheaply: counted when the data set has read them all, else the mover's count
// (a selection's size, a COUNT over the statement); -1 when not known.

class TDataSet;
class TDataSetMover;

long exportRowsToWalk(TDataSetMover &mover);
// The same for a walk of the whole data set from its first row; the count
// and the walk after it work a new time limit of the data set's statement
// (TDataSet::startNewWorkTime).
long exportRowsToWalk(TDataSet &dataSet);
