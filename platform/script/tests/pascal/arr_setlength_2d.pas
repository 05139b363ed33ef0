program ArrSetlength2D;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var g, j2: array of array of Integer; t: array of array of array of String; i, j: Integer;
begin
  SetLength(g, 3, 4);
  for i := 0 to High(g) do
    for j := 0 to High(g[i]) do
      g[i][j] := i * 10 + j;
  WriteLn(IntToStr(Length(g)) + ' ' + IntToStr(Length(g[0])) + ' ' + IntToStr(g[2][3]) + ' ' + IntToStr(g[1, 2]));
  SetLength(g, 4, 2);
  WriteLn(IntToStr(Length(g)) + ' ' + IntToStr(Length(g[3])) + ' ' + IntToStr(g[0][1]) + ' ' + IntToStr(g[3][1]));
  SetLength(t, 2, 2, 2);
  t[1][1][1] := 'z';
  WriteLn(t[1][1][1] + IntToStr(Length(t[0][1])));
  SetLength(j2, 2);
  SetLength(j2[0], 1);
  SetLength(j2[1], 3);
  WriteLn(IntToStr(Length(j2[0])) + ' ' + IntToStr(Length(j2[1])));
end.
