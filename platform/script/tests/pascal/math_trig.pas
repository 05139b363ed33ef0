program MathTrig;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(FloatToStr(Sin(0)) + ' ' + FloatToStr(Cos(0)) + ' ' + FormatFloat('0.000000', Sin(Pi / 6)) + ' ' + FormatFloat('0.000000', Cos(Pi / 3)));
  WriteLn(FormatFloat('0.0000', ArcSin(1)) + ' ' + FormatFloat('0.0000', ArcCos(0)) + ' ' + FormatFloat('0.0000', ArcTan2(1, 1)));
  WriteLn(FormatFloat('0.0000', DegToRad(180)) + ' ' + FormatFloat('0.0000', RadToDeg(Pi / 2)));
end.
