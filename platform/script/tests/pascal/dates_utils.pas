program DatesUtils;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var d: TDateTime;
begin
  d := EncodeDate(2024, 1, 31) + EncodeTime(14, 30, 15, 250);
  WriteLn(IntToStr(YearOf(d)) + ' ' + IntToStr(MonthOf(d)) + ' ' + IntToStr(DayOf(d)) + ' ' + IntToStr(HourOf(d)) + ' ' + IntToStr(MinuteOf(d)) + ' ' + IntToStr(SecondOf(d)) + ' ' + IntToStr(MilliSecondOf(d)));
  WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(d)) + ' ' + FormatDateTime('yyyy-mm-dd', IncMonth(d, -2)) + ' ' + FormatDateTime('yyyy-mm-dd', IncMonth(d, 13)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', IncDay(d, 30)) + ' ' + FormatDateTime('yyyy-mm-dd', IncDay(d)) + ' ' + FormatDateTime('yyyy-mm-dd', IncYear(EncodeDate(2024, 2, 29))));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', StartOfTheMonth(d)) + ' ' + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EndOfTheMonth(d)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', StartOfTheYear(d)) + ' ' + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EndOfTheYear(d)));
  WriteLn(IntToStr(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 1, 1))) + ' ' + IntToStr(DaysBetween(d, d + 0.9)) + ' ' + IntToStr(DaysBetween(d, d - 1.5)));
  WriteLn(IntToStr(DayOfTheWeek(EncodeDate(2024, 6, 9))) + ' ' + IntToStr(DayOfTheWeek(EncodeDate(2024, 6, 10))) + ' ' + IntToStr(DayOfTheYear(EncodeDate(2024, 12, 31))));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', DateOf(d)) + ' ' + FormatDateTime('hh:nn:ss', TimeOf(d)));
  WriteLn(FormatDateTime('hh:nn:ss', IncHour(d, 10)) + ' ' + FormatDateTime('hh:nn:ss', IncMinute(d, -31)) + ' ' + FormatDateTime('hh:nn:ss', IncSecond(d, 45)));
  WriteLn(IntToStr(HoursBetween(d, d + 1.25)) + ' ' + IntToStr(MinutesBetween(d, d + 0.5)) + ' ' + IntToStr(MonthsBetween(EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 16))));
  WriteLn(IntToStr(CompareDate(d, d + 0.1)) + ' ' + IntToStr(CompareDate(d, d + 1)) + ' ' + IntToStr(CompareDateTime(d, d - 0.1)) + ' ' + BoolToStr(IsSameDay(d, d + 0.2), True));
  WriteLn(IntToStr(DaysInMonth(EncodeDate(2023, 2, 10))) + ' ' + IntToStr(DaysInYear(EncodeDate(2024, 5, 5))) + ' ' + IntToStr(WeekOf(EncodeDate(2024, 1, 1))));
  WriteLn(FormatDateTime('yyyy-mm-dd', IncWeek(d, 2)) + ' ' + FormatDateTime('yyyy-mm-dd', EncodeDateTime(2020, 5, 6, 7, 8, 9, 10)) + ' ' + FormatDateTime('hh:nn:ss.zzz', EncodeDateTime(2020, 5, 6, 7, 8, 9, 10)));
end.
