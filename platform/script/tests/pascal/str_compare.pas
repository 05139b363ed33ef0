program StrCompare;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String;
begin
  WriteLn(BoolToStr('abc' < 'abd', True) + ' ' + BoolToStr('abc' < 'ab', True) + ' ' + BoolToStr('B' > 'a', True));
  WriteLn(BoolToStr('abc' = 'abc', True) + ' ' + BoolToStr('abc' <> 'ABC', True) + ' ' + BoolToStr('' < 'a', True));
  s := 'x';
  WriteLn(BoolToStr(s = 'x', True) + ' ' + BoolToStr(s[1] = 'x', True));
end.
