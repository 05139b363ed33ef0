program FmtFormatfloat;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(FormatFloat('0.00', 3.14159) + '|' + FormatFloat('#.##', 3.1) + '|' + FormatFloat('0000.0', 12.34) + '|' + FormatFloat('#,##0', 1234567));
  WriteLn(FormatFloat('0.00', -0.5) + '|' + FormatFloat('0', 0.5) + '|' + FormatFloat('0', 1.5) + '|' + FormatFloat('0.0', 0.05));
  WriteLn(FormatFloat('0.00E+00', 0.000123) + '|' + FormatFloat('0.###E-0', 1234) + '|' + FormatFloat('#', 0) + '|');
  WriteLn(FormatFloat('0.00;-0.00;zero', 0) + '|' + FormatFloat('0.00;(0.00)', -12.5) + '|' + FormatFloat('"<"0">"', 5));
end.
