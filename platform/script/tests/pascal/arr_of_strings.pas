program ArrOfStrings;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var names: array[0..4] of String; list: array of String; s: String; i: Integer;
begin
  for i := 0 to 4 do names[i] := 'n' + IntToStr(i);
  s := '';
  for i := 4 downto 0 do s := s + names[i];
  WriteLn(s);
  SetLength(list, 0);
  for i := 1 to 3 do
  begin
    SetLength(list, Length(list) + 1);
    list[High(list)] := StringOfChar('a', i);
  end;
  WriteLn(list[0] + '|' + list[1] + '|' + list[2]);
  WriteLn(IntToStr(Length(names[3])));
end.
