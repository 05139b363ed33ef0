program FmtFormatFloatLarge;
{ FormatFloat of numbers of 18 whole digits and more: the exponent form of
  FloatToStr, whatever the picture. }
{$mode delphi}
uses SysUtils;
var d: Double;
begin
  WriteLn(FormatFloat('0', 1e16));
  WriteLn(FormatFloat('0', 1e17));
  WriteLn(FormatFloat('#,##0.00', 1e17));
  WriteLn(FormatFloat('#,##0.00', 1.5e18));
  WriteLn(FormatFloat('0.00', -2.5e20));
  WriteLn(FormatFloat('0;(0)', -2e18));
  WriteLn(FormatFloat('"Kc" 0', 3e19));
  WriteLn(FormatFloat('0.0', 123456789012345678.0));
  WriteLn(FormatFloat('#,##0', 123456789012345678901234.0));
  WriteLn(FormatFloat('0.00E+00', 2e18));
  WriteLn(FormatFloat('#,##0.00', 1e15));
  d := 99999999999999990.0;
  WriteLn(FormatFloat('0', d));
end.
