program FmtFormatStrings;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(Format('[%s] [%10s] [%-10s] [%.2s] [%5.1s]', ['abc', 'abc', 'abc', 'abc', 'abc']));
  WriteLn(Format('[%s] [%s]', ['', 'x']));
  WriteLn(Format('%2:s %0:s %1:s %s', ['a', 'b', 'c']));
  WriteLn(Format('%*d|%-*s|', [6, 12, 4, 'ab']));
end.
