program SetsEnums;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
type TColor = (Red, Green, Blue);
var c: TColor; s: set of TColor;
begin
  c := Green;
  WriteLn(IntToStr(Ord(c)) + ' ' + IntToStr(Ord(High(TColor))) + ' ' + IntToStr(Ord(Succ(c))));
  s := [Red, Blue];
  WriteLn(BoolToStr(Red in s, True) + ' ' + BoolToStr(Green in s, True));
  Include(s, Green);
  Exclude(s, Red);
  WriteLn(BoolToStr(Red in s, True) + ' ' + BoolToStr(Green in s, True));
  s := s + [Red] - [Blue];
  WriteLn(BoolToStr(s = [Red, Green], True) + ' ' + BoolToStr(s <= [Red, Green, Blue], True));
  case c of
    Red: WriteLn('red');
    Green: WriteLn('green');
  else WriteLn('other');
  end;
end.
