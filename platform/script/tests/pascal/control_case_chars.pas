program ControlCaseChars;
{$mode delphi}
uses SysUtils;
var s, r: String; i: Integer;
begin
  s := 'Az9 _q';
  r := '';
  for i := 1 to Length(s) do
    case s[i] of
      'a'..'m', 'A'..'M': r := r + 'L';
      'n'..'z', 'N'..'Z': r := r + 'H';
      '0'..'9': r := r + 'D';
      ' ': r := r + 'S';
    else
      r := r + '?';
    end;
  WriteLn(r);
  case Length(s) of
    0: WriteLn('empty');
    1..5: WriteLn('short');
  else
    WriteLn('long');
  end;
end.
