program DatesEncode;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var d, t: TDateTime; y, m, dd, h, n, s, ms: Word;
begin
  d := EncodeDate(2023, 12, 31);
  WriteLn(FormatDateTime('yyyy-mm-dd', d) + ' ' + FloatToStr(d));
  DecodeDate(d + 1, y, m, dd);
  WriteLn(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(dd));
  t := EncodeTime(23, 59, 59, 999);
  DecodeTime(t, h, n, s, ms);
  WriteLn(IntToStr(h) + ':' + IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms));
  WriteLn(FormatDateTime('hh:nn:ss.zzz', t));
  WriteLn(IntToStr(DayOfWeek(EncodeDate(2024, 1, 1))) + ' ' + IntToStr(DaysInAMonth(2024, 2)) + ' ' + IntToStr(DaysInAMonth(2023, 2)));
  WriteLn(BoolToStr(IsLeapYear(2100), True));
end.
