program MathRoutines;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(IntToStr(Floor(2.7)) + ' ' + IntToStr(Floor(-2.3)) + ' ' + IntToStr(Ceil(2.1)) + ' ' + IntToStr(Ceil(-2.9)) + ' ' + IntToStr(Floor(5.0)));
  WriteLn(IntToStr(Max(3, 9)) + ' ' + IntToStr(Min(3, 9)) + ' ' + FloatToStr(Max(2.5, 1.5)) + ' ' + FloatToStr(Min(-1.5, 2)));
  WriteLn(FloatToStr(Power(2, 10)) + ' ' + FloatToStr(Power(9, 0.5)) + ' ' + FloatToStr(IntPower(3, 4)) + ' ' + FloatToStr(Power(2, -1)));
  WriteLn(FloatToStr(Log10(1000)) + ' ' + FloatToStr(Log2(1024)) + ' ' + FloatToStr(LogN(3, 81)) + ' ' + FloatToStr(Ln(Exp(2))));
  WriteLn(IntToStr(Sign(-5)) + ' ' + IntToStr(Sign(0)) + ' ' + FloatToStr(Sign(2.5)));
  WriteLn(BoolToStr(InRange(5, 1, 10), True) + ' ' + IntToStr(EnsureRange(15, 1, 10)) + ' ' + FloatToStr(RoundTo(1234.5678, -2)) + ' ' + FloatToStr(SimpleRoundTo(2.345, -2)));
  WriteLn(FloatToStr(Hypot(3, 4)) + ' ' + FloatToStr(Tan(0)) + ' ' + FloatToStr(ArcTan(1) * 4) + ' ' + FloatToStr(Pi));
end.
