program Formatting;
{$mode delphi}
uses SysUtils;

var
  d: Double;
  c: Currency;

begin
  WriteLn(Format('%d|%5d|%-5d|%.3d|%x|%s|%8.3f', [42, 42, 42, 7, 255, 'abc', 3.14159]));
  WriteLn(Format('%.2f|%10.4f|%-8s|%3s|%d%%|%s', [2.345, -1.5, 'ab', 'abcdef', 5, 'x']));
  WriteLn(Format('%n|%.0n|%.1n', [1234567.891, 999.5, 1234.56]));
  WriteLn(Format('%g|%g|%g', [1.5e-7, 1e20, 123.456]));
  WriteLn(Format('%m|%.1m', [12.5, -3.25]));
  WriteLn(Format('%1:s %0:s %s', ['a', 'b']));
  WriteLn(Format('%*d|%-*d|', [5, 1, 4, 2]));
  WriteLn(FormatFloat('#,##0.00', 1234567.891) + ' ' + FormatFloat('0.###', 2.5) + ' ' + FormatFloat('000', 7));
  WriteLn(FormatFloat('.00', 12.5) + '|' + FormatFloat('#.##', 0.5) + '|' + FormatFloat('0.00;(0.00)', -3.14159) + '|' + FormatFloat('0.0;-0.0;"zero"', 0) + '|' + FormatFloat('00000', 42));
  WriteLn(FormatFloat('#,##0.00', -1234567.891) + '|' + FormatFloat('0.00E+00', 12345.678) + '|' + FormatFloat('"$"#,##0.00', 1234.5) + '|' + FormatFloat('0.###', 1.23456));
  WriteLn(FormatFloat('#,##0', 0) + '|' + FormatFloat('0.00', 0.125) + '|' + FormatFloat('0', 1.5) + '|' + FormatFloat('0', 2.5));
  d := 2.345;
  WriteLn(Format('%.2f', [d]) + ' ' + FormatFloat('0.00', d));
  WriteLn(Format('%.2f', [2.675]) + ' ' + FormatFloat('0.00', 2.675) + ' ' + FormatFloat('0.00', 1.005) + ' ' + FormatFloat('0.00', 1.115) + ' ' + Format('%.3f', [1.0005]));
  WriteLn(FloatToStrF(1234.5678, ffFixed, 15, 2) + '|' + FloatToStrF(1234.5678, ffNumber, 15, 1) + '|' + FloatToStrF(1234.5678, ffExponent, 4, 2) + '|' + FloatToStrF(1234.5678, ffGeneral, 3, 0));
  c := 1.23456;
  WriteLn(CurrToStr(c));
  c := c * 3;
  WriteLn(CurrToStr(c));
  c := 10;
  c := c / 3;
  WriteLn(CurrToStr(c));
  WriteLn(FloatToStr(StrToFloat('1.5e3')) + ' ' + FloatToStr(StrToFloat(' -0.25 ')));
end.
