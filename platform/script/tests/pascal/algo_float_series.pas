program AlgoFloatSeries;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s, x, e, f: Double; i: Integer;
begin
  s := 0;
  for i := 1 to 1000 do s := s + 1 / (i * i);
  WriteLn(FormatFloat('0.000000', s) + ' ' + FormatFloat('0.000000', Sqrt(s * 6)));
  x := 1;
  for i := 1 to 20 do x := x / 2 + 1 / x;
  WriteLn(FormatFloat('0.0000000000', x));
  e := 0; f := 1;
  for i := 0 to 15 do begin e := e + 1 / f; f := f * (i + 1); end;
  WriteLn(FormatFloat('0.0000000000', e));
end.
