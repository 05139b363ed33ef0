program FmtFormatFloats;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(Format('[%f] [%.1f] [%.0f] [%8.2f] [%-8.2f]', [3.14159, 3.14159, 2.5, -3.14159, 3.14159]));
  WriteLn(Format('[%.2e] [%g] [%g] [%g]', [0.000123, 0.5, 1e-10, 123456789.0]));
  WriteLn(Format('[%n] [%.2n] [%m]', [1234567.0, 9876.543, 3.5]));
  WriteLn(Format('[%.3f] [%.3f] [%.2f]', [1.0005, 2.0015, 0.125]));
end.
