program DatesFormat;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var d: TDateTime;
begin
  d := EncodeDate(2024, 7, 4) + EncodeTime(9, 5, 3, 0);
  WriteLn(FormatDateTime('d/m/yyyy h:n:s', d));
  WriteLn(FormatDateTime('dd.mm.yy', d));
  WriteLn(FormatDateTime('yyyymmddhhnnss', d));
  WriteLn(FormatDateTime('ddd d mmm', d));
  WriteLn(FormatDateTime('hh:nn am/pm', d) + ' ' + FormatDateTime('hh:nn a/p', d + 0.5));
  WriteLn(FormatDateTime('yyyy-mm-dd', 0) + ' ' + FormatDateTime('yyyy-mm-dd', -1) + ' ' + FormatDateTime('yyyy-mm-dd', 1.75));
end.
