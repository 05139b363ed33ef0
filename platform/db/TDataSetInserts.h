#pragma once
// The inserts a data set has prepared (TDataSetEditing.cpp) are kept beside it
// until the statements of its connection go or its fields change.

class TDataSet;

void forgetInsertStatements(TDataSet &dataSet);
