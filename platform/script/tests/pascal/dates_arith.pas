program DatesArith;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var a, b, c: TDateTime;
begin
  a := EncodeDate(2024, 2, 28);
  b := a + 2;
  WriteLn(FormatDateTime('yyyy-mm-dd', b) + ' ' + IntToStr(Trunc(b - a)));
  c := a + EncodeTime(12, 0, 0, 0);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', c) + ' ' + FloatToStr(Frac(c)));
  WriteLn(BoolToStr(b > a, True) + ' ' + BoolToStr(Trunc(c) = a, True));
  c := c - 1.5;
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', c));
end.
