program FmtFloattostr;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(FloatToStr(100) + ' ' + FloatToStr(0.1) + ' ' + FloatToStr(1234.5678) + ' ' + FloatToStr(-0.000001234));
  WriteLn(FloatToStr(1.0E20) + ' ' + FloatToStr(1.5E-20) + ' ' + FloatToStr(123456789012.0));
  WriteLn(FloatToStrF(1234.5678, ffFixed, 8, 2) + ' ' + FloatToStrF(1234.5678, ffGeneral, 6, 0) + ' ' + FloatToStrF(0.5, ffFixed, 4, 0));
  WriteLn(FloatToStrF(1234567.891, ffNumber, 10, 2) + ' ' + FloatToStrF(12.5, ffExponent, 5, 3));
end.
