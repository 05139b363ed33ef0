program StrCaseTrim;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String;
begin
  s := '  Mixed Case  ';
  WriteLn('[' + Trim(s) + '][' + TrimLeft(s) + '][' + TrimRight(s) + ']');
  WriteLn(UpperCase(s) + '|' + LowerCase(s));
  WriteLn(AnsiUpperCase('abc') + ' ' + AnsiLowerCase('ABC'));
  WriteLn(IntToStr(CompareText('abc', 'ABD')) + ' ' + BoolToStr(SameText('Abc', 'aBC'), True));
  WriteLn(IntToStr(Sign(CompareStr('abc', 'ABC'))) + ' ' + IntToStr(Sign(CompareStr('a', 'b'))));
end.
