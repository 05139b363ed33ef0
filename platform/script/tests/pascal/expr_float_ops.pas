program ExprFloatOps;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var x, y: Double;
begin
  x := 1.5; y := 0.25;
  WriteLn(FloatToStr(x + y) + ' ' + FloatToStr(x - y) + ' ' + FloatToStr(x * y) + ' ' + FloatToStr(x / y));
  WriteLn(FloatToStr(Int(7.9)) + ' ' + FloatToStr(Frac(7.75)) + ' ' + IntToStr(Trunc(-7.9)) + ' ' + IntToStr(Round(7.5)) + ' ' + IntToStr(Round(6.5)));
  WriteLn(IntToStr(Round(-2.5)) + ' ' + IntToStr(Round(-3.5)) + ' ' + IntToStr(Round(2.4999)));
  WriteLn(FloatToStr(Sqrt(2)) + ' ' + FloatToStr(Abs(-3.25)) + ' ' + FloatToStr(Sqr(1.5)));
  WriteLn(FloatToStr(0.1 + 0.2) + ' ' + FloatToStr(1 / 3) + ' ' + FloatToStr(2 / 3));
  WriteLn(FloatToStr(1e15) + ' ' + FloatToStr(1e16) + ' ' + FloatToStr(123456789012345678.0));
  WriteLn(FloatToStr(1e-5) + ' ' + FloatToStr(0.0001) + ' ' + FloatToStr(-0.5));
end.
