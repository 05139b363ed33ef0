program ExprMixedNumbers;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer; k: Int64; x: Double; c: Currency;
begin
  i := 7;
  x := i / 2;
  WriteLn(FloatToStr(x) + ' ' + FloatToStr(i * 0.5) + ' ' + FloatToStr(i + 0.25));
  c := 10.5;
  c := c * 3 + i;
  WriteLn(CurrToStr(c) + ' ' + FloatToStr(c / 4));
  x := i;
  WriteLn(FloatToStr(x) + ' ' + BoolToStr(x = 7, True) + ' ' + BoolToStr(i < 7.5, True));
  k := i * 1000000000;
  WriteLn(IntToStr(k) + ' ' + FloatToStr(k / 1000));
end.
