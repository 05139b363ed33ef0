program ArrConstTyped2D;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
type
  TRow = array[0..2] of Integer;
  TGrid = array[0..1] of TRow;
const
  M: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));
  R: array[1..2] of TRow = ((7, 8, 9), (10, 11, 12));
  G: TGrid = ((1, 1, 2), (3, 5, 8));
  S: array[0..1, 0..1] of String = (('a', 'b'), ('c', 'd'));
  C: array[0..1, 0..1, 0..1] of Integer = (((1, 2), (3, 4)), ((5, 6), (7, 8)));
  E: array[0..1] of Integer = ((1 + 2) * 3, (4));
var
  i, j, sum: Integer;
  V: array[0..1, 0..1] of Double = ((0.5, 1.5), (2.5, 3.5));
begin
  sum := 0;
  for i := 0 to 1 do
    for j := 0 to 2 do
      sum := sum + M[i, j] * (i + 1);
  WriteLn(IntToStr(sum) + ' ' + IntToStr(M[1][2]));
  WriteLn(IntToStr(R[2][0] + R[1, 2]) + ' ' + IntToStr(G[1, 2] - G[0][0]));
  WriteLn(S[1, 0] + S[0][1] + ' ' + IntToStr(C[1, 0, 1] * C[0][1][1]));
  WriteLn(IntToStr(E[0]) + ' ' + IntToStr(E[1]));
  WriteLn(FloatToStr(V[1, 1] - V[0, 0]));
  V[0, 0] := 9;
  WriteLn(FloatToStr(V[0][0] + V[0, 1]));
end.
