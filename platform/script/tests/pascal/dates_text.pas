program DatesText;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var d: TDateTime;
begin
  d := EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
  WriteLn(DateToStr(d) + '|' + TimeToStr(d) + '|' + DateTimeToStr(d));
  WriteLn(DateTimeToStr(EncodeDate(2024, 3, 5)));
  d := StrToDate('5-3-2024');
  WriteLn(FormatDateTime('yyyy-mm-dd', d));
  d := StrToTime('13:45:10');
  WriteLn(FormatDateTime('hh:nn:ss', d));
  d := StrToDateTime('1-2-2003 04:05:06');
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', d));
end.
